/*
 * Adds a view's markup animation, when one is set, to that view's layer.
 */
#include "ads/render/PennantFlexAdViewProtocol.h"

#include "platform/animation/Layer.h"
#include "platform/ui/View.h"

void PennantFlexAdViewProtocol::startAnimation(ui::View& view) const {
    if (m_animation)
        view.layer().addAnimation(m_animation);
}
