"""Plots of a recording (matplotlib, imported when first used)."""
