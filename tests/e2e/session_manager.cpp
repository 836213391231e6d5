// A session manager for tests, on libSM: it takes clients, prints what they tell it, one line
// an event, and acts on commands read from standard input:
//   save     a checkpoint: every client saves itself, no interaction, no shutdown
//   logout   a shutdown that allows interaction; when every client is done and none cancelled,
//            each is told to die
// It prints "SESSION_MANAGER=<ids>" first. Events:
//   registered N | property N NAME VALUE | interact-request N | interact-done N cancel|go
//   save-done N | shutdown-cancelled | die N | closed N
// where N numbers the clients in the order they connected.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct Client {
    int number = 0;
    SmsConn sms = nullptr;
    IceConn ice = nullptr;
    bool saving = false;
    bool interacting = false;
};

std::map<SmsConn, Client> clients;
int nextNumber = 1;
bool shuttingDown = false;
bool cancelled = false;
std::vector<SmsConn> waitingToInteract;
// Every accepted connection, also those whose client has not set up the session protocol yet.
std::vector<IceConn> connections;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

Client& clientOf(SmsConn sms)
{
    return clients[sms];
}

void grantNextInteraction()
{
    for (const auto& [sms, client] : clients) {
        if (client.interacting)
            return; // one at a time
    }
    if (waitingToInteract.empty())
        return;
    SmsConn next = waitingToInteract.front();
    waitingToInteract.erase(waitingToInteract.begin());
    clientOf(next).interacting = true;
    SmsInteract(next);
}

void finishIfDone()
{
    for (const auto& [sms, client] : clients) {
        if (client.saving)
            return;
    }
    if (!shuttingDown)
        return;
    shuttingDown = false;
    if (cancelled) {
        cancelled = false;
        return;
    }
    for (const auto& [sms, client] : clients) {
        say("die %d", client.number);
        SmsDie(sms);
    }
}

Status registerClient(SmsConn sms, SmPointer, char* previousId)
{
    char* id = SmsGenerateClientID(sms);
    SmsRegisterClientReply(sms, id);
    std::free(id);
    if (previousId)
        std::free(previousId);
    say("registered %d", clientOf(sms).number);
    return 1;
}

void interactRequest(SmsConn sms, SmPointer, int)
{
    say("interact-request %d", clientOf(sms).number);
    waitingToInteract.push_back(sms);
    grantNextInteraction();
}

void interactDone(SmsConn sms, SmPointer, Bool cancelShutdown)
{
    Client& client = clientOf(sms);
    client.interacting = false;
    say("interact-done %d %s", client.number, cancelShutdown ? "cancel" : "go");
    if (cancelShutdown && shuttingDown && !cancelled) {
        cancelled = true;
        say("shutdown-cancelled");
        for (const auto& [other, unused] : clients)
            SmsShutdownCancelled(other);
        waitingToInteract.clear();
    }
    grantNextInteraction();
}

void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

void saveYourselfPhase2Request(SmsConn sms, SmPointer)
{
    SmsSaveYourselfPhase2(sms);
}

void saveYourselfDone(SmsConn sms, SmPointer, Bool success)
{
    Client& client = clientOf(sms);
    client.saving = false;
    say("save-done %d %s", client.number, success ? "ok" : "failed");
    finishIfDone();
}

void setProperties(SmsConn sms, SmPointer, int count, SmProp** props)
{
    for (int i = 0; i < count; ++i) {
        std::string value;
        for (int v = 0; v < props[i]->num_vals; ++v) {
            if (!value.empty())
                value += ' ';
            const auto* bytes = static_cast<const unsigned char*>(props[i]->vals[v].value);
            if (std::strcmp(props[i]->type, SmCARD8) == 0)
                value += std::to_string(bytes[0]);
            else
                value.append(reinterpret_cast<const char*>(bytes), props[i]->vals[v].length);
        }
        say("property %d %s %s", clientOf(sms).number, props[i]->name, value.c_str());
        SmFreeProperty(props[i]);
    }
    std::free(props);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void getProperties(SmsConn sms, SmPointer)
{
    SmsReturnProperties(sms, 0, nullptr);
}

void closeConnection(SmsConn sms, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    const Client client = clientOf(sms);
    say("closed %d", client.number);
    waitingToInteract.erase(std::remove(waitingToInteract.begin(), waitingToInteract.end(), sms),
                            waitingToInteract.end());
    connections.erase(std::remove(connections.begin(), connections.end(), client.ice),
                      connections.end());
    IceSetShutdownNegotiation(client.ice, False);
    IceCloseConnection(client.ice);
    SmsCleanUp(sms);
    clients.erase(sms);
    grantNextInteraction();
    finishIfDone();
}

Status newClient(SmsConn sms, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    Client& client = clientOf(sms);
    client.number = nextNumber++;
    client.sms = sms;
    client.ice = SmsGetIceConnection(sms);
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = interactRequest;
    callbacks->interact_done.callback = interactDone;
    callbacks->save_yourself_request.callback = saveYourselfRequest;
    callbacks->save_yourself_phase2_request.callback = saveYourselfPhase2Request;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = getProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

Bool anyHost(char*)
{
    return True;
}

void command(const std::string& line)
{
    const bool logout = line == "logout";
    if (!logout && line != "save")
        return;
    shuttingDown = logout;
    cancelled = false;
    for (auto& [sms, client] : clients) {
        client.saving = true;
        SmsSaveYourself(sms, logout ? SmSaveBoth : SmSaveLocal, logout ? True : False,
                        logout ? SmInteractStyleAny : SmInteractStyleNone, False);
    }
    finishIfDone();
}

} // namespace

int main()
{
    char error[256] = {};
    if (!SmsInitialize("skyvane-test-sm", "1.0", newClient, nullptr, anyHost, sizeof error,
                       error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "session_manager: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char* ids = IceComposeNetworkIdList(count, listeners);
    say("SESSION_MANAGER=%s", ids);
    std::free(ids);

    std::string pending;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int i = 0; i < count; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        const std::vector<IceConn> polled = connections;
        for (IceConn ice : polled)
            fds.push_back({IceConnectionNumber(ice), POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0)
                return 0;
            pending.append(buffer, got);
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                command(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!(fds[1 + i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[i], &status);
            if (!ice)
                continue;
            IceConnectStatus state;
            while ((state = IceConnectionStatus(ice)) == IceConnectPending)
                IceProcessMessages(ice, nullptr, nullptr);
            if (state == IceConnectAccepted)
                connections.push_back(ice);
            else
                IceCloseConnection(ice);
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            if (!(fds[1 + count + i].revents & (POLLIN | POLLHUP)))
                continue;
            if (IceProcessMessages(polled[i], nullptr, nullptr) != IceProcessMessagesIOError)
                continue;
            bool known = false;
            for (auto& [sms, client] : clients) {
                if (client.ice == polled[i]) {
                    closeConnection(sms, nullptr, 0, nullptr);
                    known = true;
                    break;
                }
            }
            if (!known) {
                connections.erase(std::remove(connections.begin(), connections.end(), polled[i]),
                                  connections.end());
                IceCloseConnection(polled[i]);
            }
        }
    }
}
