// What a message box answers, with the values of the Windows dialog it stands in for: the façade's
// callers, the back ends' dialogs and the question's own window all give these.
#pragma once

namespace platform {

constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

}  // namespace platform
