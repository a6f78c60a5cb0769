#pragma once

#include "platform/ui/View.h"

#include <memory>

// A transparent layer of content that hands every touch event it receives, unchanged, to another
// view (the flex container), wherever that view sits in the tree.
class PennantTouchForwardingView : public ui::View {
public:
    PennantTouchForwardingView(const gfx::Rect& frame, std::weak_ptr<ui::View> delegate);
    std::string className() const override { return "PennantTouchForwardingView"; }

    std::shared_ptr<ui::View> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ui::View> delegate) { m_delegate = std::move(delegate); }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    std::weak_ptr<ui::View> m_delegate;
};
