/*
 * Creates a controller's view the first time it is asked for and keeps the view's back-pointer to
 * its controller in step with whichever view `m_view` holds.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

// The view may outlive this controller through other owners, so its pointer back here is cleared.
ViewController::~ViewController() {
    if (m_view)
        m_view->setViewController(nullptr);
}

std::shared_ptr<View> ViewController::view() {
    if (!m_view) {
        loadView();
        // An override of loadView that installs nothing still gets a plain full-frame view, so
        // viewDidLoad always has one.
        if (!m_view)
            setView(View::create(Screen::mainScreen().applicationFrame()));
        viewDidLoad();
    }
    return m_view;
}

void ViewController::setView(std::shared_ptr<View> view) {
    if (m_view)
        m_view->setViewController(nullptr);
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(this);
}

void ViewController::loadView() { setView(View::create(Screen::mainScreen().applicationFrame())); }

Responder* ViewController::nextResponder() const {
    if (m_view) {
        if (auto superview = m_view->superview())
            return superview.get();
    }
    return nullptr;
}

} // namespace ui
