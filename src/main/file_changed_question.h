// The questions a save asks when another program (another keeper, a sync
// tool) saved a different register in the data file since this run read or
// wrote it: what to do, and, for the records both sides changed
// differently, whose version to keep.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "register/register_merge.h"

class QWidget;

enum class FileChangedAnswer { kMerge, kWriteMine, kTakeFile, kCancel };

// What the question says: when the file was changed, what each side
// changed, record by record, which records both changed differently, and
// what each button keeps.
QString FileChangedText(const RegisterMerge& merge, const QDateTime& changed);

// Asks, in a modal box titled «Файл изменён», with the buttons
// «Объединить» (the default when no record was changed differently on both
// sides), «Записать мои», «Считать из файла» and «Отмена» (also Esc and
// closing the box).
FileChangedAnswer AskFileChanged(QWidget* parent, const RegisterMerge& merge,
                                 const QDateTime& changed);

// Shows the keeper's and the file's version of each record both sides
// changed differently side by side, the keeper's chosen, in a modal window
// titled «Объединение записей». False when the keeper cancels; else
// `choices` holds one side per conflict.
bool ChooseVersions(QWidget* parent, const RegisterMerge& merge, std::vector<MergeSide>& choices);
