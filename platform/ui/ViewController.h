#pragma once

#include "platform/ui/Responder.h"

#include <memory>
#include <string>

namespace ui {

class View;

// Manages one screen's view: made on first demand, told when it appears and disappears.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController() = default;
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, loaded on first use (loadView, then viewDidLoad).
    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(m_view); }
    void setView(std::shared_ptr<View> view);

    // Makes the view; the default makes a plain view filling the application frame.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}
    // Memory is short: release what can be made again. The view stays (it is on screen here).
    virtual void didReceiveMemoryWarning() {}

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

    // After the view, touches go to the view's superview.
    Responder* nextResponder() const override;

private:
    std::shared_ptr<View> m_view;
    std::string m_title;
};

} // namespace ui
