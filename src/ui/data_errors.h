#pragma once

#include "core/prompts.h"
#include "data/db_base.h"

// The data layer returns why something failed; the window is the one that tells the user.

// True when the transaction step went through; otherwise its error is shown.
inline bool done_or_shown(const TransactionStep& step)
{
    if (!step)
        show_message(step.error);
    return bool(step);
}
