// Where a line edit's cursor is drawn, as a user sees it.
#pragma once

#include <QLineEdit>
#include <QVariant>

// The left edge of the cursor within the box, in pixels, after the box has
// laid its text out: a box scrolls its text only when it is painted, so it
// is painted here first. Near 0 when the text shows from its start.
inline int CursorLeft(QLineEdit* box) {
  box->grab();
  return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}
