#pragma once
// How the engine speaks to the user. The window implements it with Qt; tests record.
#include <string>

namespace engine {

class UserInterface {
public:
    virtual ~UserInterface() = default;
    // A modal box titled with the program's name, OK button, no icon.
    virtual void showMessage(const std::string& text) = 0;
    virtual void setBusy(bool busy) = 0;
    // Re-read the source listing and refill the source list.
    virtual void refreshSourceList() = 0;
    virtual void setUndoEnabled(bool enabled) = 0;
};

}  // namespace engine
