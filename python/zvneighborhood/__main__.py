"""``python3 -m zvneighborhood``: the command-line tool zvnh."""

from .cli import main

raise SystemExit(main())
