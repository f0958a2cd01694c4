"""Hand-written game content from which generate.py writes the sample data site."""
