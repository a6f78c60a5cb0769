#pragma once

#include "platform/controls/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

// One row of a table view: a line of text on white with a grey separator along its bottom edge.
// Selected (or highlighted while a finger is on it) it shows the phone's blue gradient with white
// text. A cell made with a reuse identifier can be handed out again by the table view for another
// row once it scrolls away or the table reloads.
class TableViewCell : public View {
public:
    static constexpr double kTextInset = 10;

    static std::shared_ptr<TableViewCell> create(std::string reuseIdentifier = {});
    explicit TableViewCell(std::string reuseIdentifier = {});
    std::string className() const override { return "TableViewCell"; }

    const std::string& reuseIdentifier() const noexcept { return m_reuseIdentifier; }
    // The label showing the row's text; set its text and font.
    const std::shared_ptr<Label>& textLabel() const noexcept { return m_textLabel; }

    bool isSelected() const noexcept { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const noexcept { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // Called by the table view before the cell is handed out again: no selection, no highlight.
    virtual void prepareForReuse();

    bool drawsContent() const override { return true; }
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;
    void layoutSubviews() override;
    std::optional<std::string> accessibilityText() const override { return m_textLabel->text(); }

    // A tap on the cell selects its row in the table view holding it.
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    void updateLook();
    bool touchIsInside(const TouchSet& touches) const;

    std::string m_reuseIdentifier;
    std::shared_ptr<Label> m_textLabel;
    bool m_selected = false;
    bool m_highlighted = false;
};

} // namespace ui
