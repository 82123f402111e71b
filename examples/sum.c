// Adds the numbers 1 to 4; sum.sp states what holds at two of its lines.
int main()
{
  int i=1; int s=0;
  while (i < 5) {
    s=s+i;
    i=i+1;
  }
}
