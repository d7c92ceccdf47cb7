#pragma once
// The claim of an apportionment was taken over by another session while this one acted on it.
#include "platform/core/Errors.h"

namespace reinf {

/// Raised where a session finds that its claim of an apportionment is no longer its own: nothing
/// more of the action may reach the authority or the event rows, so no handler of a single event
/// may take it for that event's failure and go on with the next.
class EReservaPerdida : public core::Error {
public:
    using core::Error::Error;
};

} // namespace reinf
