#pragma once

// Registers the session runtime's classes that are created by name (called once at start-up,
// after RegisterProtocolClasses, and by tests after they reset the registry), and the names of
// its classes that no record can make: the subject place, the server's event handler and the
// two kinds of documents.
void RegisterSessionClasses();
