// What the background processor needs of the component objects, which are built on the blocks and so lie above them.
#pragma once

/// Makes the two objects and announces them to the service registry, unless that is done or there is no registry.
void _SetupQvalInstance();

/// Withdraws them from the registry. The objects themselves stay until the library is unloaded.
void _RemoveQvalInstance();
