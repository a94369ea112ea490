// The game library: components register themselves where they are defined.
