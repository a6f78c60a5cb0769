#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The keyboard's face, 320 x 216: three rows of letters with shift and delete beside the last,
// and a bottom row of "123", the space bar and the return key. It draws all its keys itself and
// reports a key when a touch that went down on it is lifted over it.
class KeyboardView : public View {
public:
    struct Key {
        std::string name; // "a".."z", "shift", "delete", "123", "space", "return"
        gfx::Rect face;   // what is drawn
        gfx::Rect target; // what a touch hits: the face with its share of the gaps around it
    };
    using KeyHandler = std::function<void(const std::string& name)>;

    static std::shared_ptr<KeyboardView> create();
    KeyboardView();
    std::string className() const override { return "KeyboardView"; }

    const std::vector<Key>& keys() const noexcept { return m_keys; }
    // Null for an unknown name.
    const Key* keyNamed(std::string_view name) const;
    const Key* keyAt(gfx::Point point) const;

    void setKeyHandler(KeyHandler handler) { m_handler = std::move(handler); }
    // Letters show in capitals while shifted; the shift key lights up.
    void setShifted(bool shifted);
    // The return key reads "Search" on blue for a search field, else "return" on grey.
    void setSearchReturnKey(bool search);
    bool hasSearchReturnKey() const noexcept { return m_searchReturn; }

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    void setPressed(const Key* key);
    void drawKey(gfx::Context& context, const Key& key) const;

    std::vector<Key> m_keys;
    KeyHandler m_handler;
    std::string m_pressed;
    bool m_shifted = false;
    bool m_searchReturn = false;
};

} // namespace ui
