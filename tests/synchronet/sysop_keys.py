# Runs a door command with the sysop's terminal on a pseudo-terminal of its
# own (--sysop-tty) and the caller on standard input and output: once the
# main menu is on the caller's screen, each sysop key is typed and waited
# for (the door redraws the sysop's screen after it), then the caller's
# keys are typed.  Ends with the door's exit code.
# Usage: python3 sysop_keys.py SYSOP_KEYS CALLER_KEYS COMMAND...
import fcntl, os, pty, select, struct, subprocess, sys, termios, time

sysop_keys, caller_keys = sys.argv[1].encode(), sys.argv[2].encode()
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
door = subprocess.Popen(sys.argv[3:] + ["--sysop-tty", os.ttyname(slave)],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
deadline = time.monotonic() + 20


def read_until(fd, done):
    seen = b""
    while not done(seen):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([fd], [], [], max(left, 0))
        if not ready:
            sys.exit("sysop_keys: timed out; saw %r" % seen[-200:])
        chunk = os.read(fd, 4096)
        if not chunk:
            sys.exit("sysop_keys: the door went away")
        seen += chunk
    return seen


read_until(door.stdout.fileno(), lambda s: b"Please choose an option : " in s)
for key in sysop_keys.split(b","):
    # Whatever the sysop's screen had to draw before the key is read first.
    while select.select([master], [], [], 0.2)[0]:
        os.read(master, 4096)
    os.write(master, key)
    read_until(master, lambda s: len(s) > 0)
door.stdin.write(caller_keys)
door.stdin.close()
door.stdout.read()
sys.exit(door.wait(20))
