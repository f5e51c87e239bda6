# A minimal WHOIS server on loopback for the benchmarks: answers every query with
# a registered-name reply in the ICANN layout.
import socketserver
import sys

REPLY = (
    "   Domain Name: EXAMPLE.COM\r\n"
    "   Registry Domain ID: 2336799_DOMAIN_COM-VRSN\r\n"
    "   Registrar WHOIS Server: whois.iana.org\r\n"
    "   Updated Date: 2024-08-14T07:01:34Z\r\n"
    "   Creation Date: 1995-08-14T04:00:00Z\r\n"
    "   Registry Expiry Date: 2030-08-13T04:00:00Z\r\n"
    "   Registrar: RESERVED-Internet Assigned Numbers Authority\r\n"
    "   Domain Status: clientDeleteProhibited\r\n"
    "   Name Server: A.IANA-SERVERS.NET\r\n"
    "   Name Server: B.IANA-SERVERS.NET\r\n"
    "   DNSSEC: signedDelegation\r\n"
).encode()


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        self.rfile.readline()
        self.wfile.write(REPLY)


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


with Server(("127.0.0.1", 0), Handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
