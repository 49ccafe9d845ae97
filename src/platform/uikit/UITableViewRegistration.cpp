// Cell and header registration, dequeuing and the reuse pool of a table view.
#include "platform/uikit/UITableView.h"

namespace platform {

// --- Registration and dequeuing.

void UITableView::registerCellFactory(const std::string& identifier, CellFactory factory,
                                      bool awakeFromNib) {
  // The wrapper runs awakeFromNibRecursively on each newly made cell. A null result is passed on
  // so that the dequeue check can raise.
  if (awakeFromNib) {
    cellFactories_[identifier] = [factory = std::move(factory)]() {
      auto cell = factory();
      if (cell) awakeFromNibRecursively(*cell);
      return cell;
    };
  } else {
    cellFactories_[identifier] = std::move(factory);
  }
}

void UITableView::registerNib(const std::shared_ptr<UINib>& nib, const std::string& identifier) {
  // A null nib unregisters the identifier. Registering again replaces the earlier factory.
  if (!nib) {
    cellFactories_.erase(identifier);
    return;
  }
  // The nib is instantiated afresh for each new cell. Its contents are checked when a cell is
  // first needed, not at registration, so a bad nib raises only on dequeue.
  cellFactories_[identifier] = [nib, identifier]() -> std::shared_ptr<UITableViewCell> {
    auto views = nib->instantiateWithOwner(nullptr);
    std::shared_ptr<UITableViewCell> cell =
        views.size() == 1 ? std::dynamic_pointer_cast<UITableViewCell>(views.front()) : nullptr;
    if (!cell) {
      raiseException(kNSInternalInconsistencyException,
                     "invalid nib registered for identifier (" + identifier +
                         ") - nib must contain exactly one top level object which must be a "
                         "UITableViewCell instance");
    }
    return cell;
  };
}

void UITableView::registerHeaderFooterFactory(const std::string& identifier,
                                              HeaderFooterFactory factory) {
  headerFooterFactories_[identifier] = std::move(factory);
}

void UITableView::registerNibForHeaderFooter(const std::shared_ptr<UINib>& nib,
                                             const std::string& identifier) {
  if (!nib) {
    headerFooterFactories_.erase(identifier);
    return;
  }
  headerFooterFactories_[identifier] = [nib, identifier]() {
    auto views = nib->instantiateWithOwner(nullptr);
    std::shared_ptr<UITableViewHeaderFooterView> view =
        views.size() == 1 ? std::dynamic_pointer_cast<UITableViewHeaderFooterView>(views.front())
                          : nullptr;
    if (!view) {
      raiseException(kNSInternalInconsistencyException,
                     "invalid nib registered for identifier (" + identifier +
                         ") - nib must contain exactly one top level object which must be a "
                         "UITableViewHeaderFooterView instance");
    }
    return view;
  };
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
  requireMainThread("UITableView::dequeueReusableCellWithIdentifier");
  // operator[] creates an empty pool for unknown identifiers. The pool is last-in first-out, and
  // prepareForReuse runs only for pooled cells, never for new ones.
  auto& pool = pool_[identifier];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto it = cellFactories_.find(identifier);
  // An unregistered identifier with an empty pool yields nullptr; the index-path overload turns
  // that into an exception.
  if (it == cellFactories_.end()) return nullptr;
  auto cell = it->second();
  if (!cell) {
    raiseException(kNSInternalInconsistencyException,
                   "the cell factory for identifier (" + identifier + ") made no cell");
  }
  // Stamping the identifier lets enqueue pool the cell later. created_ counts only new cells:
  // showing 10 rows with 3 cells waiting in the pool adds 7.
  cell->setReuseIdentifier(identifier);
  ++created_[identifier];
  return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier, const NSIndexPath& indexPath) {
  (void)indexPath;
  auto cell = dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    raiseException(kNSInternalInconsistencyException,
                   "unable to dequeue a cell with identifier " + identifier +
                       " - must register a nib or a class for the identifier or connect a "
                       "prototype cell in a storyboard");
  }
  return cell;
}

std::shared_ptr<UITableViewHeaderFooterView>
UITableView::dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier) {
  auto& pool = headerPool_[identifier];
  if (!pool.empty()) {
    auto view = pool.back();
    pool.pop_back();
    view->prepareForReuse();
    return view;
  }
  auto it = headerFooterFactories_.find(identifier);
  if (it == headerFooterFactories_.end()) return nullptr;
  auto view = it->second();
  // Unlike cells, a header factory that returns null passes null through without raising. Counts
  // go under "header:" plus the identifier in the same created_ map that cellsCreated reads.
  if (view) {
    view->setReuseIdentifier(identifier);
    ++created_["header:" + identifier];
  }
  return view;
}

void UITableView::enqueue(std::shared_ptr<UITableViewCell> cell) {
  // The cell leaves its superview in every case. A cell with an empty identifier is not kept in
  // any pool.
  cell->removeFromSuperview();
  if (cell->reuseIdentifier().empty()) return;
  pool_[cell->reuseIdentifier()].push_back(std::move(cell));
}

}  // namespace platform
