"""The Announcer on the real accessibility bus: every text announced reaches
the bus as an event a screen reader speaks, carrying the text, in order, and
a text announced twice is heard twice."""

import subprocess
import sys

from atspi_common import Recorder, fail, pump, wait_for

probe = sys.argv[1]
texts = ["You won $ 1.25", "Not enough credit !", "You won $ 1.25", "Gamble lost"]

recorder = Recorder()
process = subprocess.Popen([probe] + texts)
try:
    heard = wait_for(lambda: len(recorder.spoken()) >= len(texts), 30)
    pump(0.5)
finally:
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()

spoken = recorder.spoken()
print("spoken: %r" % spoken, flush=True)
if spoken != texts:
    fail("announced %r, a screen reader would speak %r; events seen:\n%s" % (texts, spoken, recorder.describe()))
if process.returncode != 0:
    fail("the probe ended with %s" % process.returncode)
print("PASS", flush=True)
