// What the connections and datagram ports share about Windows Sockets: the texts of its error
// numbers and the way a failed call is reported.
#pragma once

// The text for a WSA error number (0: the calling thread's last error); "" for numbers
// outside the table.
const char* wsaErrorText(int code);

// Logs the calling thread's last WSA error as a level-1 warning with its text; answers -1.
int reportSocketFailure();
