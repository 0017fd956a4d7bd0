// The question that offers a recovery copy back to the keeper.
#pragma once

#include <QString>

#include "recovery/recovery_copy.h"

class QWidget;

namespace recovery {

enum class RecoveryAnswer { kRecover, kDiscard, kCancel };

// What the question says of `copy`: when it was made, how many records it
// holds, the nicknames of the first few, and what is wrong with it.
QString RecoveryQuestionText(const FoundCopy& copy);

// Asks, in a modal box titled «Восстановление записей», whether to recover
// the copy: «Восстановить» (the default, Enter), «Отбросить» or «Отмена»
// (also Esc and closing the box).
RecoveryAnswer AskToRecover(QWidget* parent, const FoundCopy& copy);

}  // namespace recovery
