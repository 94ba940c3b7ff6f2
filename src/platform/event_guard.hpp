#pragma once
// Every event handler runs its work through guarded(): an error ends the
// command, shows its text, and never escapes into Qt's event loop.
#include <exception>
#include <utility>

#include "platform/dialogs.hpp"
#include "platform/errors.hpp"

namespace arbolab {

// Returns true when the work ran to its end.
template <typename Work>
bool guarded(QWidget* parent, Dialogs& dialogs, Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const ParameterFileError& e) {
        // An unreadable parameter file has a box of its own, OK and Cancel;
        // either answer ends the command.
        (void)dialogs.messageBox(parent, e.what(), e.caption(), Buttons::OkCancel);
    } catch (const std::exception& e) {
        dialogs.errorDialog(parent, e.what());
    } catch (...) {
        dialogs.errorDialog(parent, "An unexpected error ended the command");
    }
    return false;
}

}  // namespace arbolab
