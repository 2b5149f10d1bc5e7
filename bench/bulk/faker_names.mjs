// COUNT full names from faker-js, one a line, as its users write a list:
// made in a loop, written at once.
import { faker } from '@faker-js/faker';

const count = Number(process.argv[2]);
const lines = new Array(count);
for (let i = 0; i < count; i++) {
    lines[i] = faker.person.fullName();
}
process.stdout.write(lines.join('\n') + '\n');
