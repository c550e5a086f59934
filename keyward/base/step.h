#pragma once
// "Errors ignored, step by step": each step of a handler runs in its own guard, so a failing
// database, network or messaging step is skipped and the handler goes on.
#include "platform/dao/dao.h"

#include <exception>

// Runs one step; returns false when it failed (the failure is otherwise ignored).
template<class F> bool step(F &&f)
{
    try {
        f();
        return true;
    } catch (const dao::Error &) {
        return false;
    } catch (const std::exception &) {
        return false;
    }
}
