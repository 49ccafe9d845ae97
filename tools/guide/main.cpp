// zarbuto-guide: makes guide files, patch files, patch archives and update folders
// (ToolForms.h; --help says how).
#include "guide/ToolForms.h"

int main(int argc, char** argv) {
  guide::prepareToolProcess();
  return guide::runTool(argc, argv);
}
