// Windows Sockets for the whole library: started when the library is loaded and cleaned up when
// it is unloaded, and the texts of the error numbers the library reports.
#include "net/Winsock.h"

#include "platform/winsock.h"
#include "torvik/Report.h"

#include <string>

namespace {

struct WinsockSession {
    WinsockSession()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(1, 1), &data);
    }
    ~WinsockSession() { WSACleanup(); }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
};

WinsockSession session;

struct ErrorText {
    int code;
    const char* text;
};

constexpr ErrorText errorTexts[] = {
    {10004, "The (blocking) call was canceled using WSACancelBlockingCall.\n"},
    {10022, "The socket has not been bound with bind.\n"},
    {10035, "The socket is marked as nonblocking and the receive operation would block.\n"},
    {10036, "A blocking Windows Sockets operation is in progress.\n"},
    {10038, "The descriptor is not a socket.\n"},
    {10040, "The datagram was too large to fit into the specified buffer and was truncated.\n"},
    {10045, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM.\n"},
    {10050, "The Windows Sockets implementation has detected that the network subsystem has failed.\n"},
    {10053, "The virtual circuit was aborted due to timeout or other failure.\n"},
    {10054, "The virtual circuit was reset by the remote side.\n"},
    {10057, "The socket is not connected.\n"},
    {10058,
        "The socket has been shut down; it is not possible to recv on a socket after shutdown has been "
        "invoked with how set to 0 or 2.\n"},
    {10093, "A successful WSAStartup must occur before using this function.\n"},
};

}  // namespace

const char* wsaErrorText(int code)
{
    if (code == 0)
        code = WSAGetLastError();
    for (const ErrorText& entry : errorTexts)
        if (entry.code == code)
            return entry.text;
    return "";
}

int reportSocketFailure()
{
    int error = WSAGetLastError();
    // The texts end with a line end of their own; the log gives every line one already.
    std::string text = wsaErrorText(error);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    ReportWarning(error, text.c_str(), 1);
    return -1;
}
