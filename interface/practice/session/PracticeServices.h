#pragma once

// Start of practice for the program: the attempt store and the outbox come back from the device, the
// preferences are read, the outbox is sent whenever a user becomes active or the connection returns,
// and scheduled writes go out at once when the window hides. The composition root calls this once,
// after the session and the local store exist.

namespace korvana {
class AuthProvider;
}

namespace korvana::practice {

void startPracticeServices(AuthProvider *auth);

} // namespace korvana::practice
