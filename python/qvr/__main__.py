"""The command line of the package (``python3 -m qvr``, or ``qvr`` once
installed)."""

import sys


def main(argv=None):
    """Prints the usage; returns the exit status."""
    print("usage: qvr <command> [arguments]", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
