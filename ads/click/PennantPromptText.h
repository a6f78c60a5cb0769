#pragma once

#include <memory>
#include <string>
#include <string_view>

class PennantEnvironment;
class PennantLocalizer;

namespace pennant_prompt {

// The localizer of `environment`, or the process's own when there is none.
PennantLocalizer& localizer(const std::shared_ptr<PennantEnvironment>& environment);
// The localized `format` with its first "%@" replaced by `argument`.
std::string format(PennantLocalizer& localizer, std::string_view format, std::string_view argument);
// The major number of the system version: the integer before its first ".", 0 when none reads.
int systemMajorVersion();

} // namespace pennant_prompt
