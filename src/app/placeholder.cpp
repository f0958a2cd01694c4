// Replaced by start-up and the command bridge.
