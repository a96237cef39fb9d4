// Nothing: the stand-in framework's targets are never built.
