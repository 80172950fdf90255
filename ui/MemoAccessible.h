// The memo's accessible interface: a read-only multi-line text with its caret and selection, for screen readers.
#pragma once

// Makes Qt's accessibility give every MemoView the interface of MemoAccessible.cpp:
// role EditableText (read-only, multi-line), named by its accessible name, with Qt's
// text interface (text by range and by character or visual row, the caret, the
// selection, character rectangles and hit-testing) and, as children, every widget
// over it: the viewport, the scroll bar, the find bar, the go-to box and the command
// bars. Offsets count the lines' characters with one per line break between them.
void InstallMemoAccessible();
