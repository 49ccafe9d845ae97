// The kinds of swipe button a row of the places list offers; the embedding screen chooses them
// (the search screen [call], my places [delete]; no screen offers reserve).
// Thread contract: a value; any thread.
#pragma once

enum class SwipeButtonType { call, reserve, delete_ };
