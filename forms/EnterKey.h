#pragma once
// The Enter rule of the template forms: Enter moves on like Tab, except in standard data grids
// (next column, wrapping to the first) and, where the form says so, in multi-line memos and in
// the grid kit's grids.
class QKeyEvent;
class QWidget;

namespace forms {

/// Whether a multi-line memo keeps Enter for a new line (single forms and record dialogs).
enum class MemoEnter { KeepsEnter, MovesOn };
/// Whether a grid of the grid kit takes Enter as a standard grid does (the record dialogs, whose
/// kit grids are typed into cell by cell) or lets the focus move on (everywhere else).
enum class KitGridEnter { NextColumn, MovesOn };

/// Applies the rule to `key` as it reaches `form` (key preview): true when the key was consumed
/// (the focus moved on, or a standard grid's cell editor was closed by the column's move), false
/// when it must go on to the focused control (any other key, a grid, a memo). A grid's selected
/// column moves one to the right, from the last to the first visible.
bool applyEnterRule(QWidget* form, const QKeyEvent& key, MemoEnter memo, KitGridEnter kitGrid);

} // namespace forms
