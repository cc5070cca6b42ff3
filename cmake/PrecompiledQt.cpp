// The precompiled Qt headers need a target of their own to be built in; it has no code.
