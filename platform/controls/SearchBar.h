#pragma once

#include "platform/controls/TextField.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {

class Button;
class SearchBar;

// What a search bar tells its delegate. Text changes come from typing only, not from setText.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidChange(SearchBar& /*searchBar*/, const std::string& /*text*/) {}
    virtual void searchBarSearchButtonClicked(SearchBar& /*searchBar*/) {}
    virtual void searchBarCancelButtonClicked(SearchBar& /*searchBar*/) {}
    virtual void searchBarTextDidBeginEditing(SearchBar& /*searchBar*/) {}
};

// The phone's search bar: a bar shaded from its tint colour (blue-grey by default) with a
// hairline at the bottom, holding a white rounded search field with a magnifier and a grey
// placeholder, and optionally a "Cancel" button at the right. 44 points high by default; the
// field stays centred at any height. Its keyboard's return key reads "Search".
class SearchBar : public View {
public:
    static constexpr double kDefaultHeight = 44;

    static std::shared_ptr<SearchBar> create(const gfx::Rect& frame = {0, 0, 320, kDefaultHeight});
    explicit SearchBar(const gfx::Rect& frame);
    std::string className() const override { return "SearchBar"; }

    std::shared_ptr<SearchBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<SearchBarDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::string& text() const;
    void setText(std::string text);
    const std::string& placeholder() const;
    void setPlaceholder(std::string placeholder);
    // Null means the default blue-grey.
    std::optional<gfx::Color> tintColor() const noexcept { return m_tint; }
    void setTintColor(std::optional<gfx::Color> tint);
    bool showsCancelButton() const noexcept { return m_showsCancelButton; }
    void setShowsCancelButton(bool shows, bool animated = false);

    TextAutocorrectionType autocorrectionType() const;
    void setAutocorrectionType(TextAutocorrectionType type);
    TextAutocapitalizationType autocapitalizationType() const;
    void setAutocapitalizationType(TextAutocapitalizationType type);

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const override;

    const std::shared_ptr<TextField>& textField() const noexcept { return m_field; }
    // The cancel button (hidden while not shown).
    const std::shared_ptr<Button>& cancelButton() const noexcept { return m_cancelButton; }

    void didMoveToSuperview() override;
    void layoutSubviews() override;
    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

private:
    // Joins the field and the button and binds their callbacks (once shared).
    void attachParts();
    gfx::Color tint() const;
    void styleCancelButton();

    std::weak_ptr<SearchBarDelegate> m_delegate;
    std::optional<gfx::Color> m_tint;
    bool m_showsCancelButton = false;
    bool m_attached = false;
    std::shared_ptr<TextField> m_field;
    std::shared_ptr<Button> m_cancelButton;
};

} // namespace ui
