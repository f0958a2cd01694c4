"""A HOME laid out like a Linux Steam install of the game: the game's Documents folder inside the Proton
prefix and Client.txt in the Steam library, plus helpers to write log lines the way the game does and to
read the zone the page shows."""
import os
import time

APP_ID = "2694490"
STAMP = "{} 1234567 cd3c7d5 [INFO Client 4242] "
# The program reads Client.txt once per tick; a negative check on lines just appended (nothing is sent for
# them) gives it three ticks to send what it must not.
LOG_TICK = 1.5
LOG_QUIET = 3 * LOG_TICK


class SteamHome:
    def __init__(self, home):
        library = os.path.join(home, ".local", "share", "Steam", "steamapps")
        self.documents = os.path.join(library, "compatdata", APP_ID, "pfx", "drive_c", "users", "steamuser",
                                      "Documents")
        self.game_folder = os.path.join(self.documents, "My Games", "Path of Exile 2")
        self.client_log = os.path.join(library, "common", "Path of Exile 2", "logs", "Client.txt")
        os.makedirs(self.game_folder, exist_ok=True)
        os.makedirs(os.path.dirname(self.client_log), exist_ok=True)
        if not os.path.exists(self.client_log):
            open(self.client_log, "wb").close()

    def append(self, *messages):
        """Appends one stamped log line per message (CR LF line ends, as the game writes them)."""
        stamp = STAMP.format(time.strftime("%Y/%m/%d %H:%M:%S"))
        with open(self.client_log, "ab") as f:
            for m in messages:
                f.write((stamp + m + "\r\n").encode())


def enter_zone(name, level, seed=1):
    """The lines the game writes when the player enters an area."""
    return (f'[DEBUG Client 4242] Generating level {level} area "G_{seed}" with seed {seed}',
            f"[SCENE] Set Source [{name}]")


def header_text(s):
    """The page's header line (it names the zone)."""
    return s.eval("document.querySelector('[data-testid=header-line]')?.textContent ?? ''")
