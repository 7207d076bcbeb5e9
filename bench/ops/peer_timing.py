"""What the operations benchmark's peer scripts share: a median time and one
result line per peer and case, which write_ops_report.py reads."""
import statistics
import time


def median_seconds(job, repetitions):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        job()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def report(case, peer, seconds, identical):
    """Prints 'case<TAB>peer<TAB>seconds<TAB>identical|DIFFERS'."""
    print(f"{case}\t{peer}\t{seconds:.6f}\t{'identical' if identical else 'DIFFERS'}", flush=True)
