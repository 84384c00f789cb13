"""The lines of a recording's preamble, as `Recording.preamble` gives them."""


def preamble_value(preamble, key):
    """The text after "** KEY: " in the preamble, or "" without that line."""
    prefix = f"** {key}: "
    for line in preamble.splitlines():
        if line.startswith(prefix):
            return line[len(prefix):].strip()
    return ""
