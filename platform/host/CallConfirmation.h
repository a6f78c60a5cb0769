#pragma once

#include "platform/controls/AlertView.h"

#include <memory>
#include <string>

namespace host {

// The system's question before it dials a number handed over by an application: "Call <number>?"
// with Cancel and Call. Call opens the in-call screen; Cancel only logs that nothing was dialled.
class CallConfirmation : public ui::AlertView, public ui::AlertViewDelegate {
public:
    static std::shared_ptr<CallConfirmation> ask(const std::string& number);

    explicit CallConfirmation(std::string number) : m_number(std::move(number)) {}
    const std::string& number() const noexcept { return m_number; }

    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

private:
    std::string m_number;
};

} // namespace host
