// Preloaded into Debian's whois client by the table test: every name lookup fails,
// so the client prints the server and query it chose and never connects.
#include <netdb.h>

extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo**) {
    return EAI_NONAME;
}
