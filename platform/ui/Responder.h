#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Touch;
class Event;
using TouchSet = std::vector<std::shared_ptr<Touch>>;

// Something that takes part in the responder chain: a touch goes to the view under it first,
// and each handler that does not take it passes it on to its next responder.
class Responder {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    // Default behaviour: pass the event up the chain.
    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);

    // Text input goes to the first responder (a focused text field). Focus moves through the
    // responder itself: becoming first responder asks the current one to resign first, and
    // either answers false when refused. Only views in a window can hold focus.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }
    virtual void insertText(const std::string& /*text*/) {}
    virtual void deleteBackward() {}
};

} // namespace ui
