"""Reading lets go of the GIL: another thread runs while a frame is measured, and threads
reading at once get what reading one after another gets."""

import os
import sys
import threading
import time

import numpy as np
import pytest

import sparvel

BIG = dict(width=2000, height=2000, crossingX=1000, crossingY=1000, readNoise=4, gain=2, seed=7)


def test_another_thread_runs_while_a_frame_is_read(frames):
    """The CPU time a spinning Python thread gets while another thread reads, against the
    reader's own. With the GIL held through each read the spinner would run only between
    reads, a few per cent with a short switch interval; released, about as much as the reader.
    A ratio of CPU times holds on a loaded machine too: both threads are slowed alike."""
    if len(os.sched_getaffinity(0)) < 2:
        pytest.skip("one core: nothing to run in parallel")
    frame = frames.make(**BIG)
    assert sparvel.read(frame).ok
    started, done = threading.Event(), threading.Event()
    reader_cpu = []

    def reader():
        started.set()
        begun = time.thread_time()
        for _ in range(20):
            sparvel.read(frame)
        reader_cpu.append(time.thread_time() - begun)
        done.set()

    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    try:
        thread = threading.Thread(target=reader)
        thread.start()
        started.wait(60)
        begun = time.thread_time()
        while not done.is_set():
            pass
        spinner_cpu = time.thread_time() - begun
        thread.join(60)
    finally:
        sys.setswitchinterval(interval)
    ratio = spinner_cpu / reader_cpu[0]
    assert ratio > 0.3, f"the spinner got {spinner_cpu:.3f} s of CPU to the reader's {reader_cpu[0]:.3f} s"


def test_threads_reading_at_once_read_as_one_alone(frames):
    pixels = [frames.make(**{**BIG, "width": 600, "height": 500, "crossingX": 300,
                             "crossingY": 250, "phiCentral": 20 + 9 * i, "focusError": i / 2,
                             "seed": 20 + i})
              for i in range(6)]
    pixels.append(np.full((100, 100), 7.0))
    alone = [sparvel.read(p).as_dict() for p in pixels]
    together = [None] * (len(pixels) * 3)

    def read(slot):
        together[slot] = sparvel.read(pixels[slot % len(pixels)]).as_dict()

    threads = [threading.Thread(target=read, args=(slot,)) for slot in range(len(together))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(120)
    assert together == alone * 3
