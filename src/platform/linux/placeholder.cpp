// Replaced by the Linux shell.
