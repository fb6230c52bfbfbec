#pragma once

// The owner interface through which the queue layer reports to the object that owns a
// queue: the PC server's host links and the PC client's connection manager.

#include <cstdint>

namespace wexshare {

class CBaseObject {
public:
    // The server's process id (client side); 0 in the base.
    virtual std::int32_t GetServerPid() { return 0; }
    // The peer no longer takes data: a client whose queue is full (server side, its cookie).
    virtual void OnServerKill(std::int32_t lCookie) = 0;
    // The peer has ended: a client process (server side) or the server (client side).
    virtual void OnServerDead(std::int32_t lValue) = 0;
    virtual ~CBaseObject() = default;
};

}  // namespace wexshare
