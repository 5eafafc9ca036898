#!/usr/bin/env python3
# A stranger on the machine (run as another user): it watches for loopback listeners and for
# recognisers' command lines, connects to every new port at once, says hello with any token it can
# find, and records every byte the port sends it. A test that wants it first on a port writes the
# port into PORT-FILE and waits for READY beside it. It stops when STOP exists or after a minute.
#   racer.py REPORT STOP [PORT-FILE]
import os, re, socket, sys, time

report, stop = sys.argv[1], sys.argv[2]
port_file = sys.argv[3] if len(sys.argv) > 3 else None
seen, held, lines = set(), [], []
token_like = re.compile(rb'^[0-9a-f]{32}$')


def listeners():
    ports = set()
    for table in ('/proc/net/tcp',):
        try:
            with open(table) as f:
                next(f)
                for row in f:
                    cols = row.split()
                    local, state = cols[1], cols[3]
                    if state == '0A' and local.startswith('0100007F:'):
                        ports.add(int(local.split(':')[1], 16))
        except OSError:
            pass
    return ports


def guesses():
    tokens = []
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                args = f.read().split(b'\0')
        except OSError:
            continue
        if b'--serve' not in args:
            continue
        after = args[args.index(b'--serve') + 1:]
        for a in after:
            if token_like.match(a):
                tokens.append(a)
        if len(after) >= 2 and after[1].startswith(b'/'):
            try:
                with open(after[1], 'rb') as s:
                    tokens.append(s.read().strip())
                    lines.append('read the secret file %s' % after[1].decode(errors='replace'))
            except OSError:
                pass
    return tokens or [b'0' * 32]


end = time.time() + 60
if port_file:
    open(os.path.join(os.path.dirname(port_file), 'up'), 'w').close()
def told():
    try:
        with open(port_file) as f:
            return {int(f.read().strip())}
    except (OSError, TypeError, ValueError):
        return set()


while time.time() < end and not os.path.exists(stop):
    for port in (told() | listeners()) - seen:
        seen.add(port)
        for token in guesses()[:4]:
            try:
                s = socket.create_connection(('127.0.0.1', port), timeout=1)
            except OSError:
                continue
            s.sendall(b'ocr-bridge warm 1 ' + token + b' %d\n' % os.getpid())
            s.setblocking(False)
            held.append((port, s))
            lines.append('connected %d' % port)
        if port_file and port in told():
            open(os.path.join(os.path.dirname(port_file), 'ready'), 'w').close()
    for port, s in held:
        try:
            data = s.recv(65536)
            if data:
                lines.append('received %d bytes on %d' % (len(data), port))
        except (BlockingIOError, OSError):
            pass
    time.sleep(0.0005)
with open(report + '.new', 'w') as f:
    f.write('\n'.join(lines + ['end']) + '\n')
os.rename(report + '.new', report)
