"""Writes the data files a generator makes, or with --check names those that differ from it."""


def write_or_check(files, check, generator):
    """files: (path, text) pairs. Returns the exit code: 1 when --check finds a stale file."""
    stale = []
    for path, text in files:
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(path.name)
        else:
            path.write_text(text)
    if stale:
        print(f"files differ from {generator} (run it): " + ", ".join(stale))
        return 1
    return 0
