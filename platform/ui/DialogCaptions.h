#pragma once
// Titles and button captions of the platform's dialogs in the three languages of the library,
// and the conversion of the original file-dialog filters. Widget-free.
#include <QString>

#include "platform/ui/Dialogs.h"

namespace ui {

/// Title of the typed message dialog in `language` (1 Portuguese, 2 Spanish, 3 English; any
/// other number reads as Portuguese). Entries without a translation keep the English caption.
/// Custom dialogs have no title of their own (empty).
QString dialogTitle(MsgDlgType type, int language);

/// Caption of a button in `language`, with its "&" accelerator.
QString buttonCaption(MsgDlgBtn button, int language);

/// Converts an original filter "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS" into Qt's
/// "Excel XLSX (*.XLSX *.xlsx);;Excel XLS (*.XLS *.xls)": the pattern half decides what matches,
/// with its lower-case form added since Linux file names are case-sensitive.
QString qtFileFilter(const QString& originalFilter);

/// `fileName` with ".`defaultExt`" appended when it has no extension (what the original save
/// dialog did with a name typed without one). An empty `defaultExt` leaves the name as it is.
QString withDefaultExtension(const QString& fileName, const QString& defaultExt);

} // namespace ui
