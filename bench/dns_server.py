# A minimal DNS server on loopback UDP for the benchmarks: answers the NS query of
# a name whose first label starts with "taken" with two NS records in the answer
# section, and NXDOMAIN for every other name. Prints its port, then serves.
import socket
import struct


def question(message):
    """The question's labels and where the question ends, or None."""
    labels, at = [], 12
    while at < len(message):
        n = message[at]
        at += 1
        if n == 0:
            return labels, at + 4
        labels.append(message[at:at + n])
        at += n
    return None


def name(labels):
    return b"".join(bytes([len(l)]) + l for l in labels) + b"\0"


def answer(message):
    if len(message) < 12:
        return None
    found = question(message)
    if not found:
        return None
    labels, end = found
    (qid,) = struct.unpack("!H", message[:2])
    q = message[12:end]
    if labels and labels[0].lower().startswith(b"taken"):
        records = b""
        for server in (b"ns1", b"ns2"):
            target = name([server, b"bench-hosting", b"net"])
            records += struct.pack("!HHHIH", 0xC00C, 2, 1, 300, len(target)) + target
        return struct.pack("!HHHHHH", qid, 0x8180, 1, 2, 0, 0) + q + records
    return struct.pack("!HHHHHH", qid, 0x8183, 1, 0, 0, 0) + q


sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
sock.bind(("127.0.0.1", 0))
print(sock.getsockname()[1], flush=True)
while True:
    data, peer = sock.recvfrom(1500)
    reply = answer(data)
    if reply:
        sock.sendto(reply, peer)
